#pragma once

#include <gtest/gtest.h>

#include "DownloadsTestHome.h"
#include "catalogue/CatalogueClient.h"
#include "catalogue/DownloadsFolder.h"
#include "support/ServiceTest.h"

#include <memory>
#include <vector>

namespace talvoren::testsupport
{

/** A signed-in client against the local service, with the downloads folder in a temporary home. */
class CommerceTest : public ServiceTest
{
protected:
    static constexpr const char* token = "commerce-test-token";
    static constexpr juce::int64 sampleId = 1001;
    static constexpr juce::int64 packId = 1;

    // Two samples to a pack on average: archives are made on request, and a large one made by a
    // sanitized service on a busy machine can take longer than the client waits for an answer.
    static void SetUpTestSuite()
    {
        service = std::make_unique<LocalService> (juce::StringArray { "--samples", "72", "--packs", "36" });
    }

    void SetUp() override
    {
        ServiceTest::SetUp();
        setCredits (1000);
        client.setToken (token);
    }

    void setCredits (int credits)
    {
        auto account = std::make_unique<juce::DynamicObject>();
        account->setProperty ("email", "buyer@talvoren.test");
        account->setProperty ("password", "buyer-password");
        account->setProperty ("credits", credits);
        account->setProperty ("token", token);
        int status = 0;
        service->control ("POST", "/__test/accounts", juce::var (account.release()), &status);
        ASSERT_EQ (status, 200);
    }

    static juce::String samplePath (juce::int64 id = sampleId) { return "/api/v1/commerce/download/" + juce::String (id) + "/"; }
    static juce::String packPath (juce::int64 id = packId) { return "/api/v1/commerce/packs/" + juce::String (id) + "/download/"; }

    /** A fault on one method of one path; `extra` adds or overrides keys. */
    static juce::var fault (const juce::String& path, const juce::String& method, const juce::var& extra = {})
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("path", path);
        object->setProperty ("method", method);
        if (auto* more = extra.getDynamicObject())
            for (const auto& property : more->getProperties())
                object->setProperty (property.name, property.value);
        return juce::var (object.release());
    }

    static juce::var json (const juce::String& text) { return juce::JSON::parse (text); }

    /** How many requests of this method the service logged for the path. */
    static int countRequests (const juce::String& path, const juce::String& method)
    {
        int count = 0;
        auto requests = service->requests (path);
        if (auto* list = requests.getArray())
            for (const auto& entry : *list)
                count += entry["method"].toString() == method ? 1 : 0;
        return count;
    }

    /** The names in the downloads folder, sorted. */
    static juce::StringArray downloadedNames()
    {
        juce::StringArray names;
        for (const auto& file : downloadsFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (file.getFileName());
        names.sort (false);
        return names;
    }

    /** Buys the sample directly, so that a later faulted purchase answer still finds it owned. */
    void own (juce::int64 id)
    {
        int status = 0;
        juce::String error;
        performRequest (client.sampleDownloadUrl (id).withParameter ("download", "1"),
                        juce::URL::ParameterHandling::inPostData, client.authorizationHeader(), status, error);
        ASSERT_EQ (status, 200);
    }

    std::function<void (double)> recordProgress()
    {
        return [this] (double value) { progress.push_back (value); };
    }

    ScopedTemporaryHome home;
    CatalogueClient client { service->baseUrl() };
    std::vector<double> progress;
};

} // namespace talvoren::testsupport
